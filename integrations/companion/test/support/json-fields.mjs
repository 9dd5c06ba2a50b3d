// Comparing JSON documents field by field, so that a failure names the field
// ("windows[3].umdShown") rather than printing two whole documents.

import assert from 'node:assert/strict'

/** Every leaf of a JSON value with its path ("windows[3].umdText"). */
export function leaves(value, path = '') {
	if (Array.isArray(value)) return value.flatMap((v, i) => leaves(v, `${path}[${i}]`))
	if (value !== null && typeof value === 'object')
		return Object.entries(value).flatMap(([k, v]) => leaves(v, path ? `${path}.${k}` : k))
	return [[path, value]]
}

/** `actual` has exactly the fields of `expected`, each with the same value; `what` starts each message. */
export function assertSameFields(actual, expected, what) {
	const got = new Map(leaves(actual))
	const want = leaves(expected)
	for (const [path, value] of want) assert.deepEqual(got.get(path), value, `${what}: ${path}`)
	const extra = [...got.keys()].filter((path) => !want.some(([p]) => p === path))
	assert.deepEqual(extra, [], `${what}: fields the expected document does not have`)
}
