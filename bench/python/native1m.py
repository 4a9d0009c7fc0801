# A trivial C function (libc's abs) called a million times through ctypes; prints the sum.
import ctypes

same = ctypes.CDLL(None).abs
same.argtypes = [ctypes.c_int]
same.restype = ctypes.c_int
calls = 1000000  # size
total = 0
for i in range(1, calls + 1):
    total += same(i)
print(total)
