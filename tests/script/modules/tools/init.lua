return {name = "tools/init"}
