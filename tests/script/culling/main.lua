images = kr.LoadImages({"white16"}, "nearest", "nearest")
