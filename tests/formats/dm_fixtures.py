"""Independent writer of Digital Micrograph 2, 3 and 4 files and TIA series files for the tests,
written from the published descriptions of the layouts:

- DM2: records of a 2-byte tag, a 4-byte length and the data, all big-endian; tag 61 version,
  -1 image (width, height, bytes per pixel, data type as 2-byte integers, then the pixels),
  27 maximum, 28 minimum, 0 end.
- DM3/DM4: version, root length, byte order of the tag data, then the root tag group (sorted and
  open flags, entry count) and its entries: kind (20 group, 21 data, 0 end), 2-byte label length,
  label, in DM4 an 8-byte entry length, then a group body or "%%%%", the number of description
  values and the values (4 bytes in DM3, 8 in DM4, big-endian) and the tag data in the byte order
  of the file.
- TIA series (".ser", little-endian): byte order mark, series id, series version (528 with 4-byte
  offsets, 544 with 8-byte offsets), data type id (0x4122 2D elements), tag type id, total and
  valid element counts, offset of the offset arrays, dimension count and one dimension array;
  each data element: x and y calibration (offset and step doubles, element), data type, sizes, data.
"""
import struct

import numpy as np

# ---- DM3 / DM4 --------------------------------------------------------------------------------

# tag value type codes: struct format character
TAG_FMT = {2: "h", 3: "i", 4: "H", 5: "I", 6: "f", 7: "d", 8: "B", 9: "B", 10: "B", 11: "q", 12: "Q"}


class Group:
    def __init__(self, label, entries, sorted_flag=1, open_flag=0):
        self.label = label
        self.entries = entries
        self.sorted_flag = sorted_flag
        self.open_flag = open_flag


class Data:
    """A data entry: its description values and its tag data as bytes (already in file order)."""

    def __init__(self, label, description, payload):
        self.label = label
        self.description = description
        self.payload = payload


class Raw:
    """Bytes placed as they are (for hostile fixtures)."""

    def __init__(self, data):
        self.data = data


def _pack(code, values, little):
    return struct.pack(("<" if little else ">") + TAG_FMT[code] * len(values), *values)


def simple(label, code, value):
    return lambda little: Data(label, [code], _pack(code, [value], little))


def array(label, code, values):
    values = list(values)
    return lambda little: Data(label, [20, code, len(values)], _pack(code, values, little))


def array_bytes(label, code, count, data):
    """An array whose tag data are given as bytes (image data already in the file's order)."""
    return lambda little: Data(label, [20, code, count], data)


def text_array(label, text):
    """Characters as an array of 2-byte unsigned values, the way the software stores its texts."""
    return array(label, 4, [ord(c) for c in text])


def char_array(label, text):
    return array(label, 9, list(text.encode("latin-1")))


def structure(label, codes, values):
    desc = [15, 0, len(codes)]
    for c in codes:
        desc += [0, c]
    data = b"".join(_pack(c, [v], True) for c, v in zip(codes, values))
    return lambda little: Data(label, desc, b"".join(_pack(c, [v], little) for c, v in zip(codes, values)))


def struct_array(label, codes, rows):
    desc = [20, 15, 0, len(codes)]
    for c in codes:
        desc += [0, c]
    desc.append(len(rows))
    return lambda little: Data(label, desc, b"".join(
        _pack(c, [v], little) for row in rows for c, v in zip(codes, row)))


def string_value(label, text):
    """A text value (type 18): its length in characters, UTF-16 data."""
    return lambda little: Data(label, [18, len(text)], text.encode("utf-16-le" if little else "utf-16-be"))


def _resolve(entry, little):
    if callable(entry):
        return entry(little)
    if isinstance(entry, Group):
        return Group(entry.label, [_resolve(e, little) for e in entry.entries], entry.sorted_flag,
                     entry.open_flag)
    return entry


def _encode_entries(entries, version, little):
    w = ">I" if version == 3 else ">Q"
    out = b""
    for e in entries:
        if isinstance(e, Raw):
            out += e.data
            continue
        label = e.label.encode("latin-1")
        if isinstance(e, Group):
            body = bytes([e.sorted_flag, e.open_flag]) + struct.pack(w, len(e.entries))
            body += _encode_entries(e.entries, version, little)
            kind = 20
        else:
            body = b"%%%%" + struct.pack(w, len(e.description))
            body += b"".join(struct.pack(w, d & (2 ** (8 * struct.calcsize(w)) - 1)) for d in e.description)
            body += e.payload
            kind = 21
        out += bytes([kind]) + struct.pack(">H", len(label)) + label
        if version == 4:
            out += struct.pack(">Q", len(body))
        out += body
    return out


def dm34(version, entries, little=True, root_count=None):
    """A version 3 or 4 file of the root group's entries, ending in the 8-byte end marker."""
    entries = [_resolve(e, little) for e in entries]
    body = bytes([1, 0])
    count = len(entries) if root_count is None else root_count
    body += struct.pack(">I" if version == 3 else ">Q", count)
    body += _encode_entries(entries, version, little) + bytes(8)
    if version == 3:
        head = struct.pack(">III", 3, len(body) + 4, 1 if little else 0)
    else:
        head = struct.pack(">IQI", 4, len(body) + 4, 1 if little else 0)
    return head + body


# Image data type codes of DM and the numpy type of their pixels, with the tag type of the array.
DM_TYPES = {1: ("i2", 2), 2: ("f4", 6), 6: ("u1", 10), 7: ("i4", 3), 9: ("i1", 9), 10: ("u2", 4),
            11: ("u4", 5), 14: ("u1", 10), 23: ("u4", 5), 8: ("u4", 5), 3: ("c8", 6), 12: ("f8", 7)}


def image_data(pixels, dm_type, little):
    code, _ = DM_TYPES[dm_type]
    return np.ascontiguousarray(pixels).astype(("<" if little else ">") + code).tobytes()


def calibrations(scales, units, brightness=(1.0, "counts")):
    """The "Calibrations" group as the software writes it: the brightness calibration, then one
    unnamed group per dimension (origin, scale as a 4-byte float, units as 2-byte characters).
    `scales` and `units` hold one value per dimension; a unit of None writes no "Units" entry,
    a scale of None no "Scale" entry."""
    dims = []
    for scale, unit in zip(scales, units):
        entries = [simple("Origin", 6, 0.0)]
        if scale is not None:
            entries.append(simple("Scale", 6, scale))
        if unit is not None:
            entries.append(text_array("Units", unit))
        dims.append(Group("", entries))
    return Group("Calibrations", [
        Group("Brightness", [simple("Origin", 6, 0.0), simple("Scale", 6, brightness[0]),
                             text_array("Units", brightness[1])]),
        Group("Dimension", dims),
        simple("DisplayCalibratedUnits", 8, 1),
    ])


def image_group(pixels, dm_type, little, pixel_size=1.5, dims=None, units="nm", calibration=None,
                calib_after_data=False):
    """One entry of "ImageList": calibrations, data, data type, dimensions (x first), depth.
    `pixels` is (images, rows, columns) or (rows, columns). Every dimension is calibrated with
    `pixel_size` in `units`, unless `calibration` gives the "Calibrations" group itself (False:
    none); `calib_after_data` puts it behind the data entries."""
    p = np.asarray(pixels)
    if dims is None:
        dims = [p.shape[-1], p.shape[-2]] + ([p.shape[0]] if p.ndim == 3 else [])
    _, tag_code = DM_TYPES[dm_type]
    count = int(p.size) * (2 if dm_type == 3 else 1)
    if calibration is None:
        calibration = calibrations([pixel_size] * len(dims), [units] * len(dims))
    calib = [calibration] if calibration is not False else []
    image_data_entries = [
        array_bytes("Data", tag_code, count, image_data(p, dm_type, little)),
        simple("DataType", 3, dm_type),
        Group("Dimensions", [simple("", 3, d) for d in dims]),
        simple("PixelDepth", 3, np.dtype(DM_TYPES[dm_type][0]).itemsize),
    ]
    image_data_entries = image_data_entries + calib if calib_after_data else calib + image_data_entries
    return Group("", [
        Group("ImageData", image_data_entries),
        Group("ImageTags", [Group("Acquisition", [simple("Exposure (s)", 6, 1.0)])]),
        text_array("Name", "micrograph"),
        Group("UniqueID", [simple("", 5, 7), simple("", 5, 8)]),
    ])


def micrograph(version, pixels, dm_type, little=True, low=None, high=None, thumbnail=True,
               extra=(), dims=None, **calibration):
    """A micrograph as the acquisition software writes it: document objects with the display
    limits, then the image list (an RGB thumbnail first, calibrated 1.0 nm per pixel), then the
    image source list. `calibration` goes to image_group for the micrograph (pixel_size, units,
    calibration, calib_after_data)."""
    display = []
    if low is not None:
        display.append(simple("LowLimit", 6, low))
    if high is not None:
        display.append(simple("HighLimit", 6, high))
    images = []
    if thumbnail:
        thumb = (np.arange(6 * 4).reshape(6, 4) * 12345).astype(np.uint32)
        images.append(image_group(thumb, 23, little, pixel_size=1.0))
    images.append(image_group(pixels, dm_type, little, dims=dims, **calibration))
    entries = [
        array("ApplicationBounds", 3, [0, 0, 1024, 1280]),
        Group("DocumentObjectList", [Group("", [
            simple("AnnotationType", 3, 20),
            Group("ImageDisplayInfo", display + [simple("Brightness", 6, 0.5)]),
            struct_array("Rects", [3, 3], [(1, 2), (3, 4), (5, 6)]),
        ])]),
        Group("DocumentTags", list(extra)),
        simple("Image Behavior", 8, 1),
        Group("ImageList", images),
        Group("ImageSourceList", [Group("", [simple("ImageRef", 5, 1)])]),
        structure("InImageMode", [8, 3], [1, 42]),
    ]
    return dm34(version, entries, little)


# ---- DM2 ----------------------------------------------------------------------------------------

def dm2_record(tag, data):
    return struct.pack(">hi", tag, len(data)) + data


def dm2(pixels, dm_type, version=200, dmin=None, dmax=None, order="vmxi", extra=b"", end=True):
    """A version 2 file; `order` lists the records: v version, m maximum, x minimum (both only
    when given), u an unknown record, i the image."""
    p = np.asarray(pixels)
    h, w = p.shape
    code, _ = DM_TYPES[dm_type]
    records = {
        "v": dm2_record(61, struct.pack(">i", version)),
        "m": dm2_record(27, struct.pack(">f", dmax)) if dmax is not None else b"",
        "x": dm2_record(28, struct.pack(">f", dmin)) if dmin is not None else b"",
        "u": dm2_record(99, b"abc"),
        "i": dm2_record(-1, struct.pack(">hhhh", w, h, np.dtype(code).itemsize, dm_type)
                        + p.astype(">" + code).tobytes()),
    }
    out = b"".join(records[c] for c in order) + extra
    if end:
        out += struct.pack(">hi", 0, 0)
    return out


# ---- TIA series ---------------------------------------------------------------------------------

TIA_TYPES = {1: "u1", 2: "u2", 3: "u4", 4: "i1", 5: "i2", 6: "i4", 7: "f4", 8: "f8"}


def tia_element(pixels, tia_type):
    p = np.asarray(pixels)
    h, w = p.shape
    head = struct.pack("<ddi", 0.0, 2.5e-10, 0) + struct.pack("<ddi", 0.0, 2.5e-10, 0)
    head += struct.pack("<hii", tia_type, w, h)
    return head + p.astype("<" + TIA_TYPES[tia_type]).tobytes()


def tia(images, version=544, total=None, valid=None, offset_field=None, wide=None,
        data_type_id=0x4122):
    """A series of 2D elements: `images` is a list of (pixels, TIA data type). `total` elements
    are declared (more than the images written: the rest have offset 0). `wide` chooses the
    width of the offsets actually used (default by the version); `offset_field` overrides the
    value written at byte 23."""
    total = len(images) if total is None else total
    valid = len(images) if valid is None else valid
    wide = (version == 544) if wide is None else wide
    ow = 8 if wide else 4
    desc, units = b"Time", b"s"
    tail = struct.pack("<i", 1)  # number of dimensions
    tail += struct.pack("<iddi", len(images), 0.0, 1.0, 0)
    tail += struct.pack("<i", len(desc)) + desc + struct.pack("<i", len(units)) + units
    head_len = 22 + ow + len(tail)
    body = b""
    offsets = []
    for pixels, t in images:
        offsets.append(head_len + len(body))
        body += tia_element(pixels, t)
    arrays_at = head_len + len(body)
    offsets += [0] * (total - len(images))
    fmt = "<q" if wide else "<i"
    arrays = b"".join(struct.pack(fmt, o) for o in offsets) + b"".join(struct.pack(fmt, 0) for _ in offsets)
    field = arrays_at if offset_field is None else offset_field
    head = struct.pack("<HHh", 0x4949, 0x0197, version)
    head += struct.pack("<iiii", data_type_id, 0x4152, total, valid)
    head += struct.pack(fmt, field)
    return head + tail + body + arrays
