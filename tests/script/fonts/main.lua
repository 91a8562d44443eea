-- A vector font at two sizes, and the bitmap test font (glyphs "A", "b" and
-- "m", 4, 4 and 7 pixels wide) naming non-ASCII characters.
fonts = {
  file = "DejaVuSans.ttf",
  small = kr.LoadFont("DejaVuSans.ttf", 24),
  large = kr.LoadFont("DejaVuSans.ttf", 40),
}
images = kr.LoadImages({{font = "testfont", glyphs = "\195\132\195\169\226\134\146"}})  -- "Äé→"
