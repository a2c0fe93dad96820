// Keeps a library defined while its folder is still empty.
