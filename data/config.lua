-- The bundled demo game.
kr.SetAppShortName("karveldemo")
