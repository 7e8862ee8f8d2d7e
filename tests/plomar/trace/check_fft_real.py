"""The stream viewer's transform against n * numpy.fft.ifft (positive
exponent, no scaling) on random input, every power of two from 2 to 262144."""
import subprocess
import sys

import numpy as np


def main(tool):
    rng = np.random.default_rng(59)
    sizes = [1 << e for e in range(1, 19)]
    inputs = [rng.standard_normal(n) + 1j * rng.standard_normal(n) for n in sizes]
    payload = b"".join(np.int64(n).tobytes() + np.ascontiguousarray(x).view(np.float64).tobytes()
                       for n, x in zip(sizes, inputs))
    out = subprocess.run([tool], input=payload, capture_output=True, check=True).stdout
    pos = 0
    failed = 0
    for n, x in zip(sizes, inputs):
        got = np.frombuffer(out[pos:pos + 16 * n], dtype=np.float64).view(np.complex128)
        pos += 16 * n
        want = n * np.fft.ifft(x)
        if not np.allclose(got, want, rtol=1e-10, atol=1e-10 * np.abs(want).max()):
            print(f"n={n}: largest difference {np.abs(got - want).max()}")
            failed += 1
    if pos != len(out):
        print("output length differs")
        failed += 1
    print(f"{len(sizes) - failed} of {len(sizes)} sizes match")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
