"""Runs one test file of the qm_fcu package with pytest; exits 77 (CTest's
skip) when this interpreter has no pytest or numpy."""

import sys

try:
    import numpy  # noqa: F401
    import pytest
except ImportError as e:
    print("skipped: %s" % e)
    sys.exit(77)

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", *sys.argv[1:]]))
