// Status decoding: read-all replies captured from lv4420-sim (made by
// scripts/make-fixtures.mjs) decode to the same values, field by field, as
// `lv4420ctl status` printed for the same state.

import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { framesIn } from '../dist/protocol/frame.js'
import { decodeStatus, isStatusReply, statusToJson } from '../dist/protocol/status.js'
import { assertSameFields } from './support/json-fields.mjs'

const SHOWN_KEYS = ['umdShown', 'audioMeterShown']
const fixtures = join(dirname(fileURLToPath(import.meta.url)), 'fixtures')
const load = (name) => ({
	frame: readFileSync(join(fixtures, `status-${name}.bin`)),
	json: JSON.parse(readFileSync(join(fixtures, `status-${name}.json`), 'utf8')),
})

for (const name of ['factory', 'studio', 'dark']) {
	test(`status-${name}: every field as lv4420ctl status reports it`, () => {
		const { frame, json } = load(name)
		const frames = framesIn(frame)
		assert.equal(frames.length, 1)
		assert.ok(isStatusReply(frames[0]))
		const decoded = statusToJson(decodeStatus(frames[0]))
		// Controllers built before the shown flags print none: they are compared
		// where the fixture has them, and checked by value below.
		if (!('umdShown' in json.windows[0])) for (const w of decoded.windows) for (const key of SHOWN_KEYS) delete w[key]
		assertSameFields(decoded, json, `status-${name}`)
	})
}

test('a label or meter switched on under a master switched off is on but not shown', () => {
	const shown = (name) =>
		statusToJson(decodeStatus(load(name).frame)).windows.map((w) => [
			w.umd,
			w.umdShown,
			w.audioMeter,
			w.audioMeterShown,
		])
	assert.ok(shown('factory').every((flags) => flags.every(Boolean)))
	const dark = shown('dark')
	assert.deepEqual(dark[2], [true, false, false, false], 'window 3: its label on, all labels off')
	assert.deepEqual(dark[4], [false, false, true, false], 'window 5: its meter on, all meters off')
	assert.deepEqual(dark[0], [false, false, false, false])
	// In the studio state the masters are on: shown is each window's own switch.
	assert.deepEqual(
		shown('studio').map(([umd, umdShown, meter, meterShown]) => [umd === umdShown, meter === meterShown]),
		Array(16).fill([true, true]),
	)
})

test('texts, flags and colours of the changed state decode where the simulator put them', () => {
	const s = decodeStatus(load('studio').frame)
	assert.equal(s.windows[0].umdText, 'Zé日本')
	assert.equal(s.windows[1].umdText, 'A😀')
	assert.equal(s.windows[4].umdBackgroundColor, 15)
	assert.equal(s.name, 'Régie 2 – 演播室')
	assert.deepEqual([s.locked, s.dhcp, s.switcherMode, s.border, s.audioAlarm], [true, true, true, true, false])
})

test('damaged or short frames are no status', () => {
	const { frame } = load('factory')
	const bad = Buffer.from(frame)
	bad[100] ^= 0xff // checksum no longer holds
	assert.deepEqual(framesIn(bad), [])
	// Garbage around a frame is skipped; two frames in one datagram are both read.
	assert.equal(framesIn(Buffer.concat([Buffer.from([0xa5, 0x6c, 0xff, 1, 2]), frame, frame])).length, 2)
	assert.equal(decodeStatus(frame.subarray(0, 777)), null)
	// A name length beyond the frame is clamped to what the frame holds.
	const dark = Buffer.from(load('dark').frame)
	dark[18 + 756] = 64
	assert.equal(decodeStatus(dark).name, '')
})
