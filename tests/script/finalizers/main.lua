images = kr.LoadImages({"red8", "white16"})
