# The counter at the start, after two clicks on Count, then Esc.
snap counter-start.png
click 160 152
click 160 152
snap counter.png
key Esc
