// replaced by the embedded images
