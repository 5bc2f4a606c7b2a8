// Shared test doubles live here.
