// A module that exists only to carry a product block resource for the launcher's tests.
