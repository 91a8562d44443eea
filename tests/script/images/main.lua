images = kr.LoadImages({"red8", "offset", "blue", "white16", {font = "testfont", glyphs = "Abm"}})
