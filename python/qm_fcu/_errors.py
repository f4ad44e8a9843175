"""Exceptions of qm_fcu: every refusal names the library's error code."""

from __future__ import annotations

from typing import Optional


class Error(Exception):
    """A refusal of the library or of the package.

    ``code`` is the library's error code (``-2`` ...) and ``name`` its name
    (``"FCU_ERR_PARAM"`` ...); both are ``None`` for a refusal that has no
    library code (:class:`NotAvailableError`).
    """

    code: Optional[int] = None
    name: Optional[str] = None

    def __init__(self, message: str, code: Optional[int] = None) -> None:
        if code is not None:
            self.code = code
            self.name = _NAMES.get(code, "error code %d" % code)
        self.message = message
        text = "%s: %s" % (self.name, message) if self.name else message
        super().__init__(text)


class ParamError(Error, ValueError):
    """FCU_ERR_PARAM: a value out of range, a frame of the wrong dtype, shape,
    strides or size, a window that does not fit or an inconsistent request."""

    code = -2
    name = "FCU_ERR_PARAM"


class NullPtrError(Error):
    """FCU_ERR_NULLPTR: a required frame, table or handle is missing (a view
    the corrector was built without tables for, a closed corrector)."""

    code = -8
    name = "FCU_ERR_NULLPTR"


class NoMemError(Error, MemoryError):
    """FCU_ERR_NOMEM: an allocation failed."""

    code = -9
    name = "FCU_ERR_NOMEM"


class NoCircleError(Error):
    """FCU_ERR_NOCIRCLE: no fisheye circle was found in the frame."""

    code = -11
    name = "FCU_ERR_NOCIRCLE"


class ExecError(Error, RuntimeError):
    """FCU_ERR_EXEC: the threads the library was lent skipped or repeated a
    task; the result is dropped."""

    code = -12
    name = "FCU_ERR_EXEC"


class NotAvailableError(Error, NotImplementedError):
    """A feature the library this package was built against does not have
    (circle detection: ``rect="auto"``)."""


_CLASSES = {c.code: c for c in (ParamError, NullPtrError, NoMemError, NoCircleError, ExecError)}
_NAMES = {c.code: c.name for c in _CLASSES.values()}


def error_class(code: int) -> type:
    """The exception class of a library error code."""
    return _CLASSES.get(code, Error)
