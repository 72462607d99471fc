# examples/counter for the README: three clicks on Count.
click 160 152
click 160 152
click 160 152
move 600 420
snap picture.png
key Esc
