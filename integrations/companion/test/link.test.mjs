// The device link against a stand-in device on 127.0.0.1 (a UDP socket of
// the test that records every frame with its arrival time and answers
// read-alls with a captured status reply while told to): frames are paced
// and coalesced, and the heartbeat keeps the panel's rule.

import assert from 'node:assert/strict'
import { createSocket } from 'node:dgram'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { DeviceLink } from '../dist/device/link.js'
import { planCommand } from '../dist/protocol/commands.js'
import { framesIn, hexLine } from '../dist/protocol/frame.js'
import { waitFor } from './support/companion-host.mjs'

const statusReply = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'fixtures/status-factory.bin'))
const READ_ALL = 0x32

async function fakeDevice() {
	const socket = createSocket('udp4')
	const device = { socket, frames: [], answering: true }
	socket.on('message', (msg, rinfo) => {
		for (const frame of framesIn(msg)) {
			device.frames.push({ frame, at: performance.now() })
			if (frame[16] === READ_ALL && device.answering) socket.send(statusReply, rinfo.port, rinfo.address)
		}
	})
	await new Promise((r) => socket.bind(0, '127.0.0.1', r))
	device.port = socket.address().port
	device.commands = () => device.frames.filter((f) => f.frame[16] !== READ_ALL).map((f) => hexLine(f.frame))
	return device
}

const frames = (...commands) => commands.flatMap((words) => planCommand(words).frames)
const hex = (...commands) => frames(...commands).map(hexLine)

async function withLink(options, body) {
	const device = await fakeDevice()
	const link = new DeviceLink({ host: '127.0.0.1', port: device.port, localPort: 0, pollMs: 5000, ...options })
	const states = []
	link.on('state', (s) => states.push({ s, at: performance.now() }))
	try {
		await link.start()
		await waitFor(() => link.state === 'online', 3000, 'online')
		await body({ device, link, states })
	} finally {
		link.stop()
		device.socket.close()
	}
}

test('settings queued again are sent once, newest value, not across a work-mode change', async () => {
	await withLink({}, async ({ device, link }) => {
		await new Promise((r) => setTimeout(r, 50)) // the first read-all has left
		for (let input = 1; input <= 16; input++) link.send(frames(['route', String(input), '1']))
		for (const code of ['40', '41', '42']) link.send(frames(['layout', code]))
		link.send(frames(['umd-text', '2', 'A'], ['umd-text', '3', 'B'], ['umd-text', '2', 'C']))
		link.send(frames(['work-mode', 'switcher'], ['switch', '5', '1'], ['switch', '6', '1']))
		await waitFor(() => device.commands().length >= 7, 3000, 'commands arrive')
		await new Promise((r) => setTimeout(r, 100))
		assert.deepEqual(
			device.commands(),
			hex(
				['route', '1', '1'], // the queue was empty: sent at once
				['route', '16', '1'],
				['layout', '42'],
				['umd-text', '2', 'C'], // in the place of the older text of window 2
				['umd-text', '3', 'B'],
				['work-mode', 'switcher'],
				['switch', '6', '1'],
			),
		)
	})
})

test('at most 50 frames a second, and the state is read once the commands have left', async () => {
	await withLink({}, async ({ device, link }) => {
		const start = device.frames.length
		for (let w = 1; w <= 16; w++) link.send(frames(['umd-text', String(w), `W${w}`], ['channel', String(w), '3']))
		await waitFor(() => device.frames.length >= start + 33, 5000, 'frames arrive')
		const sent = device.frames.slice(start)
		// Arrival times carry the delivery's jitter; over ten frames it evens out.
		for (let i = 10; i < sent.length; i++) {
			const span = sent[i].at - sent[i - 10].at
			assert.ok(span >= 10 * 20 - 10, `frames ${i - 10}-${i} within ${span} ms`)
		}
		assert.equal(sent[32].frame[16], READ_ALL)
	})
})

test('heartbeat: one read-all per interval, never a second unanswered one; stale, offline, online again', async () => {
	const POLL = 60
	const ANSWER = 250
	await withLink({ pollMs: POLL, answerMs: ANSWER }, async ({ device, link, states }) => {
		await new Promise((r) => setTimeout(r, 10 * POLL))
		const answered = device.frames.filter((f) => f.frame[16] === READ_ALL)
		assert.ok(answered.length >= 4 && answered.length <= 12, `${answered.length} read-alls in ${10 * POLL} ms`)

		device.answering = false
		const silent = performance.now()
		await waitFor(() => link.state === 'offline', 3 * (POLL + ANSWER) + 1000, 'offline')
		const stale = states.find((s) => s.at > silent && s.s === 'stale')
		assert.ok(stale, 'stale before offline')
		// While unanswered, a read-all goes out only once the previous one has missed.
		const unanswered = device.frames.filter((f) => f.frame[16] === READ_ALL && f.at > silent + 5)
		for (let i = 1; i < unanswered.length; i++) assert.ok(unanswered[i].at - unanswered[i - 1].at >= ANSWER - 5)
		assert.ok(states.at(-1).at - stale.at >= 2 * ANSWER - 10, 'offline at the third miss')

		device.answering = true
		await waitFor(() => link.state === 'online', POLL + ANSWER + 1000, 'online again')
	})
})

test('no heartbeat while a preset loads; the state is read once it has loaded', async () => {
	await withLink({ pollMs: 50 }, async ({ device, link }) => {
		const plan = planCommand(['load-preset', '1'])
		// The hold time comes from the command table; the plan says the same.
		link.send(plan.frames)
		await waitFor(() => device.commands().length === 1, 2000, 'load sent')
		const loadAt = device.frames.find((f) => f.frame[16] === 0x59).at
		// A change asked for while the device loads waits until it has loaded,
		// and leaves after the read that shows the loaded state.
		link.send(frames(['layout', '40']))
		await waitFor(() => device.commands().length === 2, 4000, 'change sent after the load')
		const changeAt = device.frames.find((f) => f.frame[16] === 0x33).at
		assert.ok(changeAt - loadAt >= plan.loadingMs - 5, `change sent ${changeAt - loadAt} ms after the load`)
		await waitFor(
			() => device.frames.some((f) => f.frame[16] === READ_ALL && f.at > loadAt),
			4000,
			'read after loading',
		)
		const firstRead = device.frames.find((f) => f.frame[16] === READ_ALL && f.at > loadAt)
		assert.ok(firstRead.at - loadAt >= plan.loadingMs - 5, `read ${firstRead.at - loadAt} ms after the load`)
		assert.ok(firstRead.at <= changeAt, 'the read goes before the change that waited')
	})
})

test('before the first answer a change is kept, not sent; stopping drops it with a log line', async () => {
	const device = await fakeDevice()
	device.answering = false
	const link = new DeviceLink({ host: '127.0.0.1', port: device.port, localPort: 0, pollMs: 5000 })
	const logs = []
	link.on('log', (level, message) => logs.push(`${level}: ${message}`))
	try {
		await link.start()
		link.send(frames(['layout', '40'], ['layout', '41']))
		assert.equal(link.waiting, 1)
		assert.deepEqual(logs, [
			'warn: Kept layout 40 to send when the device answers: the device has not answered yet',
			'info: Dropped the kept layout 40: layout 41 replaces it',
		])
		await waitFor(() => device.frames.length >= 1, 2000, 'the first read-all')
	} finally {
		link.stop()
		device.socket.close()
	}
	assert.deepEqual(device.commands(), [])
	assert.equal(
		logs.at(-1),
		'warn: Dropped 1 kept change (layout 41): the connection was stopped or its settings changed',
	)
})
