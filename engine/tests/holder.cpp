// A module that exists only to carry an engine image resource for the loader's tests.
