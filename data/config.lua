-- The bundled demo game.
kr.config.short_name = "karveldemo"
