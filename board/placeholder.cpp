// replaced by the board model
