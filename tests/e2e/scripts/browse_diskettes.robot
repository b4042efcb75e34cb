# Diskettes 2 and 3 were copied to folders beside the first one's, under names setup
# cannot guess: the user points at each through the insert-diskette dialog and Browse.
#
# Diskette 2: OK finds nothing and folds the dialog out; Browse starts at c:\setup, whose
# folder list reads "c:\", "setup", "second", "third".
wait 113
expect-enabled 3 false
click 1
wait 113
expect-enabled 3 true
click 3
wait 138
expect-text 1034 "C:\\SETUP"
key tab
key tab
key down
key enter
wait 138
expect-text 1034 "c:\\setup\\second"
click 1
wait 113
expect-text 1001 "c:\\setup\\second"
click 1
# Diskette 3: the dialog starts in the second diskette's folder; up one level, then down
# to "third".
wait 113
click 1
wait 113
click 3
wait 138
key tab
key tab
key up
key enter
wait 138
key down
key down
key enter
wait 138
expect-text 1034 "c:\\setup\\third"
click 1
wait 113
click 1
