# An installation by keyboard alone: the welcome page opens with the focus on Next; Tab
# moves it to Cancel and Shift+Tab back, Space presses Next; Enter presses Finished.
wait 102
key tab
key shift+tab
key space
wait 115
key enter
