# The removal by hand: Next on 1545; the removal pages run by themselves; the last page's
# bar reads "&Finish" and has no Back.
wait 1545
click 1020
wait 1547
expect-text 1020 "&Finish"
expect-enabled 1027 false
click 1020
