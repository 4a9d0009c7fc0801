# Starting a trivial child and waiting for it, 200 times; prints how many ended with 0.
import subprocess

runs = 200  # size
n = 0
for i in range(runs):
    if subprocess.run(["/bin/true"]).returncode == 0:
        n += 1
print(n)
