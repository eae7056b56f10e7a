// Holds nothing: the precompiled headers are made from it.
