// Replaced as this area's sources land.
