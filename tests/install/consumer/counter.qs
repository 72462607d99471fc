# Two clicks on Count, a picture, Esc.
click 160 152
click 160 152
snap counter.png
key Esc
