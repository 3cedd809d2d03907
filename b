bash 1
