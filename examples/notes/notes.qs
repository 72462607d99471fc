# notes: a line typed and filed with the button, more typed and filed with
# Enter, then File > Clear, then File > Exit.
snap notes-start.png
click 150 142
type Buy milk
click 405 142
snap notes-filed.png
click 150 142
type  and eggs
key Enter
snap notes-two.png
click 80 97
click 80 112
snap notes-cleared.png
click 80 97
click 80 142
