// The module's device model, frame queue and command table against the
// controller's: test/fixtures/model.json holds what the controller's model
// and queue make of the command lines of test/model-table.mjs, and the
// module must give the same, field by field and frame by frame. When
// LV4420_MODEL_GOLDEN names the built generator, the fixture itself is
// checked against it (scripts/make-model-golden.mjs rewrites it).

import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { describe, test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { applyFrame, DeviceModel, factoryStatus, meterShown, umdShown } from '../dist/device/model.js'
import { FrameQueue, MAX_PENDING } from '../dist/device/queue.js'
import { FEEDBACK_TESTS } from '../dist/feedbacks.js'
import { COMMAND_TABLE } from '../dist/protocol/commandtable.js'
import { planCommand } from '../dist/protocol/commands.js'
import * as enc from '../dist/protocol/encoders.js'
import { buildFrame, DISCOVERY_ADDRESS_1 } from '../dist/protocol/frame.js'
import { snapshotFromJson, restoreFrames } from '../dist/protocol/snapshot.js'
import { statusToJson } from '../dist/protocol/status.js'
import { Cmd } from '../dist/protocol/tables.js'
import { SwitcherSelection } from '../dist/switcher.js'
import { QUEUES, SEQUENCES } from './model-table.mjs'
import { assertSameFields } from './support/json-fields.mjs'
import { runModelGolden } from './support/model-golden.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const fixture = JSON.parse(readFileSync(join(root, 'test/fixtures/model.json'), 'utf8'))
const generator = process.env.LV4420_MODEL_GOLDEN
const readFile = (path) => readFileSync(join(root, path), 'utf8')

const plans = (commands) => commands.map((words) => planCommand(words, undefined, readFile))
const framesOf = (commands) => plans(commands).flatMap((p) => p.frames)
const hex = (frame) => frame.toString('hex')

describe('the fixture', () => {
	test('holds the command lines of the table', () => {
		const lines = (cases) => cases.map(({ name, commands }) => ({ name, commands }))
		const stale = 'test/fixtures/model.json is out of date: run scripts/make-model-golden.mjs'
		assert.deepEqual(lines(fixture.sequences), lines(SEQUENCES), stale)
		assert.deepEqual(lines(fixture.queues), lines(QUEUES), stale)
	})

	test('is what the generator answers now', { skip: !generator && 'needs LV4420_MODEL_GOLDEN' }, async () => {
		const now = await runModelGolden(generator)
		for (const key of ['commandTable', 'factory', 'sequences', 'queues'])
			assert.deepEqual(
				fixture[key],
				now[key],
				`test/fixtures/model.json (${key}) differs from ${generator}: run scripts/make-model-golden.mjs`,
			)
	})
})

test('command table: the controller’s rows', () => {
	const rows = COMMAND_TABLE.map(({ code, name, bodyLength, selectorByte, mergeGroup, holdMs }) => ({
		code,
		name,
		bodyLength,
		selectorByte,
		mergeGroup,
		holdMs,
	}))
	assert.deepEqual(rows, fixture.commandTable)
})

describe('device model: the controller’s state after each sequence', () => {
	test('the factory state', () => {
		assertSameFields(statusToJson(factoryStatus()), fixture.factory, 'factory')
		assertSameFields(statusToJson(new DeviceModel().status), fixture.factory, 'a new model')
	})

	for (const { name, commands, status } of fixture.sequences) {
		test(name, () => {
			const model = new DeviceModel()
			for (const frame of framesOf(commands)) assert.ok(model.apply(frame), `${hex(frame)} taken`)
			assertSameFields(statusToJson(model.status), status, name)
		})
	}
})

test('device model: applyFrame leaves the state it is given as it was', () => {
	let status = factoryStatus()
	for (const { commands } of fixture.sequences) {
		for (const frame of framesOf(commands)) {
			const given = structuredClone(status)
			const next = applyFrame(status, frame)
			assert.deepEqual(status, given, hex(frame))
			status = next
		}
	}
})

test('device model: presets as saved, a preset never saved is the factory state', () => {
	const model = new DeviceModel('STUDIO')
	const apply = (...commands) => framesOf(commands).forEach((f) => model.apply(f))
	assert.equal(model.preset(1), null)
	apply(['layout', '41'], ['save-preset', '1'], ['layout', '42'])
	assert.equal(model.preset(1).layout, 41)
	assert.equal(model.preset(2), null)
	// A saved preset is a copy: later changes leave it as saved.
	apply(['umd-text', '1', 'LATER'])
	assert.equal(model.preset(1).windows[0].umdText, 'SDI 1')
	apply(['layout', '5'], ['load-preset', '2'])
	assert.deepEqual(model.status, factoryStatus('STUDIO'), 'the factory state with the name given')
	apply(['load-preset', '1'])
	assert.equal(model.status.layout, 41)
	// A status read from a device replaces the state; the presets stay.
	model.status = factoryStatus('READ')
	assert.equal(model.preset(1).layout, 41)
})

test('device model: frames the device ignores leave the state as it is', () => {
	const frame = (code, body, options) => buildFrame(code, body, options)
	const bad = {
		'route to window 17': enc.windowSource(3, 17),
		'route from input 0': enc.windowSource(0, 2),
		'UMD switch of window 0 (only colours have "every window")': enc.umdSwitch(0, 1),
		'UMD switch state 2': enc.umdSwitch(3, 2),
		'meter of window 17': enc.audioMeterSwitch(17, 0),
		'colour of window 17': enc.color(Cmd.UmdTextColor, 17, 2),
		'colour index 16': enc.color(Cmd.UmdBackgroundColor, 3, 16),
		'channel pair 8': enc.windowAudioChannel(2, 8),
		'channel of window 0': enc.windowAudioChannel(0, 1),
		'audio source 17': enc.audioSource(17),
		'layout 17, no layout mode': enc.layoutMode(17),
		'output format code 0, not in the list': enc.outputFormat(0),
		'master switch state 2': enc.allUmd(2),
		'work mode 2': enc.workMode(2),
		'network mode 2': enc.ipConfig([10, 0, 0, 5, 255, 0, 0, 0, 10, 0, 0, 1], 2),
		'load preset 3': enc.loadCustom(3),
		'save preset 0': enc.saveCustom(0),
		'UMD text of window 0': enc.umdText(0, 'X'),
		'UMD text of nine characters': frame(Cmd.UmdText, [1, 1, 0, 1, 0, 1, 0, 1, ...Buffer.from('ABCDEFGHI', 'utf16le')]),
		'UMD text of an odd byte count': frame(Cmd.UmdText, [1, 1, 0, 1, 0, 1, 0, 1, 65]),
		'UMD text without its fixed bytes': frame(Cmd.UmdText, [1, 1, 0]),
		'name of an odd byte count': frame(Cmd.CustomName, [65, 0, 66]),
		'name of 33 characters': frame(Cmd.CustomName, [...Buffer.from('N'.repeat(33), 'utf16le')]),
		'layout with two body bytes': frame(Cmd.LayoutMode, [40, 0]),
		'route with one body byte': frame(Cmd.WindowSource, [3]),
		'unknown command 0x40': frame(0x40, [1]),
		'discovery address': frame(Cmd.LayoutMode, [40], { address1: DISCOVERY_ADDRESS_1 }),
		'bad checksum': Buffer.from(enc.layoutMode(40)).fill(0, 17, 18),
		'cut short': enc.layoutMode(40).subarray(0, 19),
	}
	const status = factoryStatus()
	for (const [what, f] of Object.entries(bad)) {
		assert.equal(applyFrame(status, f), status, what)
		const model = new DeviceModel()
		assert.equal(model.apply(f), false, what)
		assert.deepEqual(model.status, factoryStatus(), what)
	}
	// Taken, but nothing the status carries: the same object back.
	for (const f of [enc.readAll(), frame(Cmd.FontSize, [3]), enc.saveCustom(1)])
		assert.equal(applyFrame(status, f), status)
})

test('device model: a snapshot restore brings the model to the snapshot’s state', () => {
	for (const name of ['studio', 'dark']) {
		const snapshot = snapshotFromJson(JSON.parse(readFile(`test/fixtures/status-${name}.json`)))
		const model = new DeviceModel()
		framesOf([
			['layout', '41'],
			['umd-all', 'off'],
			['umd', '3', 'on'],
		]).forEach((f) => model.apply(f))
		for (const f of restoreFrames(snapshot)) model.apply(f)
		// The network mode is left alone by a restore.
		assert.deepEqual(model.status, { ...snapshot, dhcp: false }, name)
	}
})

test('shown: a label or meter shows while the master and the window’s own switch are on', () => {
	// The controller's documents say what it shows; the feedbacks must light alike.
	const feedback = (what, status, window) =>
		FEEDBACK_TESTS.window_shows({ window, what }, { status, switcher: new SwitcherSelection() })
	let masterOffOwnOn = 0
	for (const { name, status: doc } of fixture.sequences) {
		const status = snapshotFromJson(doc)
		doc.windows.forEach((w, i) => {
			const where = `${name}, window ${i + 1}`
			assert.equal(umdShown(status, i + 1), w.umdShown, where)
			assert.equal(meterShown(status, i + 1), w.audioMeterShown, where)
			assert.equal(feedback('umd', status, i + 1), w.umdShown, `umd_on: ${where}`)
			assert.equal(feedback('meter', status, i + 1), w.audioMeterShown, `meter_on: ${where}`)
			if (w.umd && !w.umdShown) masterOffOwnOn++
		})
	}
	assert.ok(masterOffOwnOn > 0, 'the table has a window switched on under a master switched off')
	assert.equal(feedback('umd', null, 1), false, 'no status yet')
})

describe('frame queue: the controller’s frames left waiting', () => {
	for (const { name, commands, queued } of fixture.queues) {
		test(name, () => {
			const queue = new FrameQueue(() => assert.fail('the queue is not open: nothing is sent'))
			// As the link queues a plan: the device is busy after its last frame for the plan's loading time.
			for (const plan of plans(commands))
				plan.frames.forEach((f, i) => assert.ok(queue.push(f, i === plan.frames.length - 1 ? plan.loadingMs : 0)))
			assert.deepEqual(queue.pending.map(hex), queued)
		})
	}
})

describe('frame queue: read-all and a full queue', () => {
	const layout = (code) => enc.layoutMode(code)
	const pending = (queue) => queue.pending.map(hex)

	test('a read-all goes first, once, ahead of ordered frames too', () => {
		const queue = new FrameQueue(() => {})
		for (const f of [layout(40), enc.readAll(), enc.workMode(1), enc.readAll(), layout(41)]) queue.push(f)
		assert.deepEqual(pending(queue), [enc.readAll(), layout(40), enc.workMode(1), layout(41)].map(hex))
		assert.ok(queue.has(Cmd.ReadAll))
	})

	test(`at most ${MAX_PENDING} frames wait; merging and a read-all still work when full`, () => {
		const queue = new FrameQueue(() => {})
		for (let i = 1; i < MAX_PENDING; i++) assert.ok(queue.push(enc.lock(i % 2)))
		assert.ok(queue.push(layout(40)))
		assert.equal(queue.length, MAX_PENDING)
		assert.equal(queue.push(enc.border(1)), false, 'a frame that needs a place of its own is dropped')
		assert.ok(queue.push(layout(41)), 'merged in place')
		assert.ok(queue.push(enc.readAll()))
		assert.equal(queue.length, MAX_PENDING + 1)
		const waiting = pending(queue)
		assert.equal(waiting[0], hex(enc.readAll()))
		assert.equal(waiting.at(-1), hex(layout(41)))
		assert.ok(!waiting.includes(hex(enc.border(1))))
	})

	test('frames leave in queue order once it is open, one per gap', async () => {
		const sent = []
		const queue = new FrameQueue((f) => sent.push({ f: hex(f), at: performance.now() }), 15)
		for (const f of framesOf([
			['umd-text', '3', 'A'],
			['layout', '4'],
			['umd-text', '3', 'B'],
		]))
			queue.push(f)
		queue.push(enc.readAll())
		queue.open()
		const deadline = Date.now() + 3000
		while (sent.length < 3 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 5))
		assert.deepEqual(
			sent.map((s) => s.f),
			[
				enc.readAll(),
				...framesOf([
					['umd-text', '3', 'B'],
					['layout', '4'],
				]),
			].map(hex),
		)
		for (let i = 1; i < sent.length; i++)
			assert.ok(sent[i].at - sent[i - 1].at >= 13, `gap ${i}: ${sent[i].at - sent[i - 1].at} ms`)
		queue.clear()
	})
})
