# examples/notes for the README: a line filed, the File menu open.
click 150 142
type Buy milk
key Enter
click 80 97
move 120 112
snap picture.png
click 600 420
key Esc
