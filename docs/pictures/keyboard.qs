# keyboard for the README: 440 Hz typed into the field, the hand parked.
click 180 74
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
type 440
key Enter
move 600 420
snap picture.png
key Esc
