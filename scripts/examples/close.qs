# sinewave: a press on the close box that slides off it keeps the program
# running; a click on it ends the program (exit code 0). The close box is
# at the title bar's right end: the window spans x 20 to 419.
wait 10
move 408 30
down
move 300 100
up
snap close-kept.png
click 408 30
