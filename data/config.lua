-- The bundled demo game: configuration, read before the window opens.
kr.config.short_name = "karveldemo"
kr.config.fullscreen = kr.IsFullScreen()  -- keep the mode asked for on the command line
