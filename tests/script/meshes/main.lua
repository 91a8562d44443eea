models = kr.LoadModels({"square", "crlf"})
images = kr.LoadImages({"halves"})
