-- spark: 8 x 8 white; quads: 8 x 8 with red, green, blue and white quarters
-- (top-left, top-right, bottom-left, bottom-right).
images = kr.LoadImages({"spark", "quads"}, "nearest", "nearest")
