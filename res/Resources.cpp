// The table of the executable's embedded resources is generated here by the build.
