helper_runs = (helper_runs or 0) + 1
return {name = "helper", loaded_as = ...}
