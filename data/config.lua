-- The bundled demo game: configuration, read before the window opens.
kr.config.short_name = "karveldemo"
