# checkbox: Sound checked on its box, Grid on its caption, Sound cleared
# again, then Esc.
snap checkbox-start.png
click 125 151
snap checkbox-sound.png
click 150 181
snap checkbox-both.png
click 125 151
snap checkbox-grid.png
key Esc
