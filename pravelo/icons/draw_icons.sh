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

# step NAME STATE DIR: a 42 x 26 button with a triangle pointing left or right.
step() {
  face "$2"
  W=$(s 42); H=$(s 26); o=$(( OFF * S ))
  if [ "$3" = left ]; then
    TRI="polygon $(( $(s 16) + o )),$(( $(s 13) + o )) $(( $(s 25) + o )),$(( $(s 7) + o )) $(( $(s 25) + o )),$(( $(s 19) + o ))"
  else
    TRI="polygon $(( $(s 26) + o )),$(( $(s 13) + o )) $(( $(s 17) + o )),$(( $(s 7) + o )) $(( $(s 17) + o )),$(( $(s 19) + o ))"
  fi
  convert -size ${W}x${H} xc:"rgb(230,230,230)" \
    -fill "$FILL" -stroke "$EDGE" -strokewidth $S \
    -draw "roundrectangle $(s 1),$(s 1) $(( W - S - 1 )),$(( H - S - 1 )) $(s 3),$(s 3)" \
    -stroke none -fill "rgb(70,70,70)" -draw "$TRI" \
    -type TrueColor "PNG24:$1$SUFFIX.png"
}

# page NAME STATE: a 24 x 24 button showing a blank page.
page() {
  face "$2"
  W=$(s 24); o=$(( OFF * S ))
  convert -size ${W}x${W} xc:"rgb(230,230,230)" \
    -fill "$FILL" -stroke "$EDGE" -strokewidth $S \
    -draw "roundrectangle $(s 1),$(s 1) $(( W - S - 1 )),$(( W - S - 1 )) $(s 3),$(s 3)" \
    -fill white -stroke "rgb(70,70,70)" \
    -draw "polygon $(( $(s 7) + o )),$(( $(s 5) + o )) $(( $(s 14) + o )),$(( $(s 5) + o )) $(( $(s 18) + o )),$(( $(s 9) + o )) $(( $(s 18) + o )),$(( $(s 19) + o )) $(( $(s 7) + o )),$(( $(s 19) + o ))" \
    -fill "rgb(200,200,200)" \
    -draw "polygon $(( $(s 14) + o )),$(( $(s 5) + o )) $(( $(s 14) + o )),$(( $(s 9) + o )) $(( $(s 18) + o )),$(( $(s 9) + o ))" \
    -type TrueColor "PNG24:$1$SUFFIX.png"
}

# bin NAME STATE: a 24 x 24 button showing a waste bin.
bin() {
  face "$2"
  W=$(s 24); o=$(( OFF * S ))
  convert -size ${W}x${W} xc:"rgb(230,230,230)" \
    -fill "$FILL" -stroke "$EDGE" -strokewidth $S \
    -draw "roundrectangle $(s 1),$(s 1) $(( W - S - 1 )),$(( W - S - 1 )) $(s 3),$(s 3)" \
    -fill "rgb(120,120,120)" -stroke "rgb(60,60,60)" \
    -draw "rectangle $(( $(s 6) + o )),$(( $(s 6) + o )) $(( $(s 18) + o )),$(( $(s 8) + o ))" \
    -draw "rectangle $(( $(s 10) + o )),$(( $(s 4) + o )) $(( $(s 14) + o )),$(( $(s 6) + o ))" \
    -fill "rgb(170,170,170)" \
    -draw "polygon $(( $(s 7) + o )),$(( $(s 9) + o )) $(( $(s 17) + o )),$(( $(s 9) + o )) $(( $(s 16) + o )),$(( $(s 19) + o )) $(( $(s 8) + o )),$(( $(s 19) + o ))" \
    -stroke "rgb(80,80,80)" \
    -draw "line $(( $(s 10) + o )),$(( $(s 11) + o )) $(( $(s 10) + o )),$(( $(s 17) + o ))" \
    -draw "line $(( $(s 14) + o )),$(( $(s 11) + o )) $(( $(s 14) + o )),$(( $(s 17) + o ))" \
    -type TrueColor "PNG24:$1$SUFFIX.png"
}

# folder NAME STATE: a 24 x 24 button showing a folder (a new layer group).
folder() {
  face "$2"
  W=$(s 24); o=$(( OFF * S ))
  convert -size ${W}x${W} xc:"rgb(230,230,230)" \
    -fill "$FILL" -stroke "$EDGE" -strokewidth $S \
    -draw "roundrectangle $(s 1),$(s 1) $(( W - S - 1 )),$(( W - S - 1 )) $(s 3),$(s 3)" \
    -fill "rgb(230,185,80)" -stroke "rgb(140,105,30)" \
    -draw "polygon $(( $(s 5) + o )),$(( $(s 7) + o )) $(( $(s 10) + o )),$(( $(s 7) + o )) $(( $(s 12) + o )),$(( $(s 9) + o )) $(( $(s 19) + o )),$(( $(s 9) + o )) $(( $(s 19) + o )),$(( $(s 18) + o )) $(( $(s 5) + o )),$(( $(s 18) + o ))" \
    -fill "rgb(250,215,120)" \
    -draw "rectangle $(( $(s 5) + o )),$(( $(s 11) + o )) $(( $(s 19) + o )),$(( $(s 18) + o ))" \
    -type TrueColor "PNG24:$1$SUFFIX.png"
}

# checker NAME STATE: a 24 x 24 button showing a grey and white checker
# square (transparency, kept).
checker() {
  face "$2"
  W=$(s 24); o=$(( OFF * S ))
  convert -size ${W}x${W} xc:"rgb(230,230,230)" \
    -fill "$FILL" -stroke "$EDGE" -strokewidth $S \
    -draw "roundrectangle $(s 1),$(s 1) $(( W - S - 1 )),$(( W - S - 1 )) $(s 3),$(s 3)" \
    -fill white -stroke "rgb(70,70,70)" \
    -draw "rectangle $(( $(s 6) + o )),$(( $(s 6) + o )) $(( $(s 18) + o )),$(( $(s 18) + o ))" \
    -stroke none -fill "rgb(120,120,120)" \
    -draw "rectangle $(( $(s 7) + o )),$(( $(s 7) + o )) $(( $(s 12) - 1 + o )),$(( $(s 12) - 1 + o ))" \
    -draw "rectangle $(( $(s 12) + o )),$(( $(s 12) + o )) $(( $(s 18) - 1 + o )),$(( $(s 18) - 1 + o ))" \
    -type TrueColor "PNG24:$1$SUFFIX.png"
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
done
