-- The stock world: x -1.5..1.5, y -1..1 in a 960 x 640 window.
kr.config.short_name = "lightingtest"
