# Reading 10 MB from a child's standard output; prints the byte count.
import subprocess

size = 10485760  # size
out = subprocess.run(["head", "-c", str(size), "/dev/zero"], stdout=subprocess.PIPE).stdout
print(len(out))
