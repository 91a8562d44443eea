kr.SetAppShortName("runtimetest")
config_ran = true
