#!/bin/sh
# Draws the program's small button images with ImageMagick, each at 1x and
# 2x ("@2x", picked on 200 % screens). Run from this folder after changing a
# design; the PNGs are committed.
set -e

# face STATE: the button face colours for normal, hover and pressed.
face() {
  case $1 in
    normal)  FILL="rgb(230,230,230)"; EDGE="rgb(170,170,170)"; OFF=0 ;;
    hover)   FILL="rgb(246,250,255)"; EDGE="rgb(60,130,210)";  OFF=0 ;;
    pressed) FILL="rgb(200,210,222)"; EDGE="rgb(60,110,170)";  OFF=1 ;;
  esac
}

# s VALUE: VALUE scaled by $S.
s() { echo "$(( $1 * S ))"; }

# p X Y: the point (X, Y) scaled, moved down-right by a pressed face.
p() { echo "$(( $(s $1) + o )),$(( $(s $2) + o ))"; }

# button NAME DRAW...: a 24 x 24 button face (colours set by "face") with
# the ImageMagick drawing arguments DRAW over it ("p" gives their points).
button() {
  name=$1; shift
  W=$(s 24)
  convert -size ${W}x${W} xc:"rgb(230,230,230)" \
    -fill "$FILL" -stroke "$EDGE" -strokewidth $S \
    -draw "roundrectangle $(s 1),$(s 1) $(( W - S - 1 )),$(( W - S - 1 )) $(s 3),$(s 3)" \
    "$@" -type TrueColor "PNG24:$name$SUFFIX.png"
}

# step NAME STATE DIR: a 42 x 26 button with a triangle pointing left or right.
step() {
  face "$2"
  W=$(s 42); H=$(s 26); o=$(( OFF * S ))
  if [ "$3" = left ]; then
    TRI="polygon $(p 16 13) $(p 25 7) $(p 25 19)"
  else
    TRI="polygon $(p 26 13) $(p 17 7) $(p 17 19)"
  fi
  convert -size ${W}x${H} xc:"rgb(230,230,230)" \
    -fill "$FILL" -stroke "$EDGE" -strokewidth $S \
    -draw "roundrectangle $(s 1),$(s 1) $(( W - S - 1 )),$(( H - S - 1 )) $(s 3),$(s 3)" \
    -stroke none -fill "rgb(70,70,70)" -draw "$TRI" \
    -type TrueColor "PNG24:$1$SUFFIX.png"
}

# page NAME STATE: a 24 x 24 button showing a blank page.
page() {
  face "$2"; o=$(( OFF * S ))
  button "$1" \
    -fill white -stroke "rgb(70,70,70)" \
    -draw "polygon $(p 7 5) $(p 14 5) $(p 18 9) $(p 18 19) $(p 7 19)" \
    -fill "rgb(200,200,200)" \
    -draw "polygon $(p 14 5) $(p 14 9) $(p 18 9)"
}

# bin NAME STATE: a 24 x 24 button showing a waste bin.
bin() {
  face "$2"; o=$(( OFF * S ))
  button "$1" \
    -fill "rgb(120,120,120)" -stroke "rgb(60,60,60)" \
    -draw "rectangle $(p 6 6) $(p 18 8)" \
    -draw "rectangle $(p 10 4) $(p 14 6)" \
    -fill "rgb(170,170,170)" \
    -draw "polygon $(p 7 9) $(p 17 9) $(p 16 19) $(p 8 19)" \
    -stroke "rgb(80,80,80)" \
    -draw "line $(p 10 11) $(p 10 17)" \
    -draw "line $(p 14 11) $(p 14 17)"
}

# folder NAME STATE: a 24 x 24 button showing a folder (a new layer group).
folder() {
  face "$2"; o=$(( OFF * S ))
  button "$1" \
    -fill "rgb(230,185,80)" -stroke "rgb(140,105,30)" \
    -draw "polygon $(p 5 7) $(p 10 7) $(p 12 9) $(p 19 9) $(p 19 18) $(p 5 18)" \
    -fill "rgb(250,215,120)" \
    -draw "rectangle $(p 5 11) $(p 19 18)"
}

# checker NAME STATE: a 24 x 24 button showing a grey and white checker
# square (transparency, kept).
checker() {
  face "$2"; o=$(( OFF * S ))
  button "$1" \
    -fill white -stroke "rgb(70,70,70)" \
    -draw "rectangle $(p 6 6) $(p 18 18)" \
    -stroke none -fill "rgb(120,120,120)" \
    -draw "rectangle $(p 7 7) $(( $(s 12) - 1 + o )),$(( $(s 12) - 1 + o ))" \
    -draw "rectangle $(p 12 12) $(( $(s 18) - 1 + o )),$(( $(s 18) - 1 + o ))"
}

# turn NAME STATE DIR: a 24 x 24 button with a round arrow turning
# anticlockwise (left) or clockwise (right).
turn() {
  face "$2"; o=$(( OFF * S ))
  if [ "$3" = left ]; then
    ARC="arc $(p 6 6) $(p 18 18) 200,90"
    HEAD="polygon $(p 3 9) $(p 10 9) $(p 6 14)"
  else
    ARC="arc $(p 6 6) $(p 18 18) 90,340"
    HEAD="polygon $(p 21 9) $(p 14 9) $(p 18 14)"
  fi
  button "$1" \
    -fill none -stroke "rgb(70,70,70)" -strokewidth $(( 2 * S )) -draw "$ARC" \
    -stroke none -fill "rgb(70,70,70)" -draw "$HEAD"
}

# mirror NAME STATE AXIS: a 24 x 24 button with two triangles facing each
# other across a dashed axis, left-right (h) or top-bottom (v).
mirror() {
  face "$2"; o=$(( OFF * S ))
  if [ "$3" = h ]; then
    AXIS="line $(p 12 4) $(p 12 20)"
    A="polygon $(p 10 6) $(p 10 18) $(p 4 18)"
    B="polygon $(p 14 6) $(p 14 18) $(p 20 18)"
  else
    AXIS="line $(p 4 12) $(p 20 12)"
    A="polygon $(p 6 10) $(p 18 10) $(p 18 4)"
    B="polygon $(p 6 14) $(p 18 14) $(p 18 20)"
  fi
  button "$1" \
    -stroke none -fill "rgb(70,70,70)" -draw "$A" \
    -fill "rgb(255,255,255)" -stroke "rgb(70,70,70)" -strokewidth $S -draw "$B" \
    -stroke "rgb(200,60,60)" -draw "$AXIS"
}

for S in 1 2; do
  if [ $S = 1 ]; then SUFFIX=""; else SUFFIX="@2x"; fi
  step step_down normal left;  step step_down_hover hover left;  step step_down_pressed pressed left
  step step_up normal right;   step step_up_hover hover right;   step step_up_pressed pressed right
  page palette_add normal;     page palette_add_hover hover;     page palette_add_pressed pressed
  bin palette_delete normal;   bin palette_delete_hover hover;   bin palette_delete_pressed pressed
  page layer_new normal;       page layer_new_hover hover;       page layer_new_pressed pressed
  folder layer_group_new normal; folder layer_group_new_hover hover; folder layer_group_new_pressed pressed
  bin layer_delete normal;     bin layer_delete_hover hover;     bin layer_delete_pressed pressed
  checker lock_alpha normal;   checker lock_alpha_hover hover;   checker lock_alpha_pressed pressed
  turn view_turn_left normal left;  turn view_turn_left_hover hover left;  turn view_turn_left_pressed pressed left
  turn view_turn_right normal right; turn view_turn_right_hover hover right; turn view_turn_right_pressed pressed right
  mirror view_mirror_h normal h;    mirror view_mirror_h_hover hover h;    mirror view_mirror_h_pressed pressed h
  mirror view_mirror_v normal v;    mirror view_mirror_v_hover hover v;    mirror view_mirror_v_pressed pressed v
done
