// The module as Companion runs it (a child process on the host's IPC
// messages, test/support/companion-host.mjs) against a real lv4420-sim on
// 127.0.0.1: it connects, its actions reach the device, a change made with
// lv4420ctl shows in a feedback within one poll, a killed simulator turns the
// status to Disconnected and a restarted one brings it back. Needs the built
// simulator and controller (LV4420_SIM, LV4420CTL); skipped without them.

import assert from 'node:assert/strict'
import { createSocket } from 'node:dgram'
import { after, before, describe, test } from 'node:test'
import { FakeCompanion, waitFor } from './support/companion-host.mjs'
import { ctl, startSim, stopSim } from './support/sim.mjs'

const simPath = process.env.LV4420_SIM
const ctlPath = process.env.LV4420CTL
const skip = !simPath || !ctlPath ? 'needs LV4420_SIM and LV4420CTL (the built simulator and controller)' : false

const POLL_MS = 250
const ANSWER_MS = 1000 // the LAN answer time of the link rule

const deviceState = async (port) => JSON.parse(await ctl(ctlPath, port, 'status'))

describe('module against lv4420-sim', { skip }, () => {
	let sim
	let host

	before(async () => {
		sim = await startSim(simPath)
		host = new FakeCompanion()
		await host.start(
			{ host: '127.0.0.1', port: sim.port, local_port: 0, poll_ms: POLL_MS },
			{
				layout40: ['layout', { layout: 40 }],
				window2input9: ['window_input', { window: 2, input: 9 }],
				umd3: ['window_shows', { window: 3, what: 'umd' }],
				meter3: ['window_shows', { window: 3, what: 'meter' }],
				locked: ['device_switch', { what: 'lock' }],
				switcherMode: ['work_mode', { mode: 'switcher' }],
				output3input7: ['output_input', { output: 3, input: 7 }],
				selected3: ['switcher_output_selected', { output: 3 }],
				pending7: ['switcher_input_pending', { input: 7 }],
				tally4red: ['window_tally', { window: 4, tally: 'red' }],
				tally4green: ['window_tally', { window: 4, tally: 'green' }],
				tally4amber: ['window_tally', { window: 4, tally: 'amber' }],
				text4black: ['window_color', { window: 4, kind: 'umd-text', color: 0 }],
				formatOn: ['device_switch', { what: 'format_status' }],
				timecodeOn: ['device_switch', { what: 'timecode' }],
				meterAllOn: ['device_switch', { what: 'meter_all' }],
				family8: ['layout_family', { windows: 8 }],
			},
		)
	})

	after(async () => {
		await host?.stop()
		if (sim) await stopSim(sim)
	})

	test('connects: status Ok, the variables and feedbacks show the device', async () => {
		await waitFor(() => host.status === 'ok', 5000, 'status ok')
		assert.equal(host.statuses[0].status, 'connecting')
		await waitFor(() => host.variables.get('device_name') === 'QUAD SPLIT', 2000, 'device name variable')
		assert.equal(host.variables.get('layout_code'), 160)
		assert.equal(host.variables.get('layout_name'), 'WIN 16 · 1')
		assert.equal(host.variables.get('window_5_umd_text'), 'SDI 5')
		assert.equal(host.variables.get('output_16_input'), 16)
		assert.equal(host.variables.get('link_state'), 'online')
		await waitFor(() => host.feedbacks.get('umd3') === true, 2000, 'UMD feedback on')
		assert.equal(host.feedbacks.get('layout40'), false)
		assert.equal(host.feedbacks.get('locked'), false)
	})

	test('actions reach the device and their feedbacks follow', async () => {
		await host.executeAction('layout', { layout: 40 })
		await host.executeAction('umd', { window: 3, state: 'toggle' })
		await host.executeAction('umd_text', { window: 1, text: 'CAM 1' })
		await host.executeAction('color', { kind: 'umd-background', window: 0, color: 2 })
		await host.executeAction('lock', { state: 'on' })
		await waitFor(() => host.feedbacks.get('layout40') === true, 2000, 'layout feedback on')
		await waitFor(() => host.feedbacks.get('locked') && host.feedbacks.get('umd3') === false, 2000, 'lock and UMD')
		await waitFor(() => host.variables.get('window_1_umd_text') === 'CAM 1', 2000, 'UMD text variable')
		const s = await deviceState(sim.port)
		assert.equal(s.layout, 40)
		assert.equal(s.windows[2].umd, false)
		assert.ok(s.windows.every((w) => w.umdBackgroundColor === 2))
		// A refused argument sends nothing and says why.
		await host.executeAction('umd_text', { window: 2, text: 'FAR TOO LONG' })
		await waitFor(
			() => host.logs.some((l) => l.includes("TEXT: 'FAR TOO LONG' has 12 characters")),
			2000,
			'refusal logged',
		)
		await host.executeAction('lock', { state: 'off' })
	})

	test('a change made with lv4420ctl shows within one poll', async () => {
		assert.equal(host.feedbacks.get('window2input9'), false)
		await ctl(ctlPath, sim.port, 'route', '9', '2')
		const changed = Date.now()
		await waitFor(() => host.feedbacks.get('window2input9') === true, 5000, 'route feedback on')
		// One poll interval, plus the time an answer may take on a busy machine.
		assert.ok(Date.now() - changed <= POLL_MS + 750, `${Date.now() - changed} ms`)
		assert.equal(host.variables.get('window_2_input'), 9)
	})

	test('tally, colour, overlay and layout family feedbacks follow changes made with lv4420ctl', async () => {
		const lit = (...ids) => ids.map((id) => host.feedbacks.get(id))
		assert.deepEqual(lit('formatOn', 'timecodeOn', 'meterAllOn', 'family8'), [true, true, true, false])
		for (const words of [
			['color', 'umd-background', '4', 'Green'],
			['color', 'umd-text', '4', 'Black'],
			['format-status', 'off'],
			['layout', '82'],
		])
			await ctl(ctlPath, sim.port, ...words)
		await waitFor(() => host.variables.get('layout_code') === 82, 2000, 'state read')
		assert.deepEqual(lit('tally4red', 'tally4green', 'tally4amber', 'text4black'), [false, true, false, true])
		assert.deepEqual(lit('formatOn', 'timecodeOn', 'family8'), [false, true, true])
		assert.equal(host.variables.get('window_4_umd_background_color'), 'Green')
		assert.equal(host.variables.get('window_4_umd_text_color'), 'Black')
		assert.equal(host.variables.get('window_4_tally'), 'green')
		assert.equal(host.variables.get('layout_windows'), 8)
		for (const words of [
			['color', 'umd-background', '4', 'Yellow'],
			['timecode', 'off'],
		])
			await ctl(ctlPath, sim.port, ...words)
		await waitFor(() => host.feedbacks.get('tally4amber'), 2000, 'amber tally lit')
		await waitFor(() => host.feedbacks.get('timecodeOn') === false, 2000, 'time code off')
		assert.deepEqual(lit('tally4red', 'tally4green'), [false, false])
		assert.equal(host.variables.get('window_4_tally'), 'amber')
		for (const words of [
			['format-status', 'on'],
			['timecode', 'on'],
		])
			await ctl(ctlPath, sim.port, ...words)
	})

	test('a label or meter switched on while all are off is not lit: it is not shown', async () => {
		await ctl(ctlPath, sim.port, 'umd', '3', 'on')
		await waitFor(() => host.feedbacks.get('umd3') && host.feedbacks.get('meter3'), 2000, 'label and meter lit')
		for (const words of [
			['umd-all', 'off'],
			['meter-all', 'off'],
			['umd', '3', 'on'],
			['meter', '3', 'on'],
		])
			await ctl(ctlPath, sim.port, ...words)
		// The layout changes last: once it shows, the module has read the switches too.
		await ctl(ctlPath, sim.port, 'layout', '93')
		await waitFor(() => host.variables.get('layout_code') === 93, 2000, 'state read')
		const s = await deviceState(sim.port)
		assert.deepEqual(
			[s.allUmd, s.windows[2].umd, s.allAudioMeters, s.windows[2].audioMeter],
			[false, true, false, true],
		)
		assert.deepEqual([host.feedbacks.get('umd3'), host.feedbacks.get('meter3')], [false, false])
		for (const words of [
			['umd-all', 'on'],
			['meter-all', 'on'],
		])
			await ctl(ctlPath, sim.port, ...words)
		await waitFor(() => host.feedbacks.get('umd3') && host.feedbacks.get('meter3'), 2000, 'lit again')
	})

	test('switcher: select an output, route an input, Take', async () => {
		await host.executeAction('switcher_select_output', { output: 3 })
		await host.executeAction('switcher_route_input', { input: 7 })
		await waitFor(() => host.feedbacks.get('selected3') && host.feedbacks.get('pending7'), 2000, 'selection shown')
		assert.equal(host.variables.get('selected_output'), 3)
		assert.equal(host.variables.get('pending_input'), 7)
		assert.equal((await deviceState(sim.port)).switcher[2], 3, 'nothing sent before Take')
		await host.executeAction('switcher_take', { ensureMode: true })
		await waitFor(() => host.feedbacks.get('output3input7') && host.feedbacks.get('switcherMode'), 2000, 'routed')
		assert.equal(host.feedbacks.get('pending7'), false)
		// Clear drops what is pending: nothing is sent.
		await host.executeAction('switcher_select_output', { output: 4 })
		await host.executeAction('switcher_route_input', { input: 1 })
		await host.executeAction('switcher_clear')
		await host.executeAction('switcher_take', { ensureMode: true })
		const s = await deviceState(sim.port)
		assert.deepEqual([s.switcherMode, s.switcher[2], s.switcher[3]], [true, 7, 4])
		assert.equal(host.variables.get('selected_output'), '')
		await host.executeAction('work_mode', { mode: 'multiviewer' })
	})

	test('the window × input grid routes in both work modes and lights while the route is live', async () => {
		const [structure, presets] = host.presets
		const grid = structure.find((s) => s.id === 'route-grid').definitions.find((g) => g.id === 'grid_window_5')
		const preset = presets[grid.presetId]
		// Companion gives each button its local variables: the group's window, the button's input.
		const locals = { ...grid.commonVariableValues, [grid.templateVariableName]: 11 }
		const resolve = (options) =>
			Object.fromEntries(
				Object.entries(options).map(([k, v]) => [
					k,
					v?.isExpression ? locals[/\$\(local:(\w+)\)/.exec(v.value)[1]] : v,
				]),
			)
		const [press] = preset.steps[0].down
		const [litWhen] = preset.feedbacks
		host.addFeedback('grid5x11', litWhen.feedbackId, resolve(litWhen.options))
		assert.equal(host.feedbacks.get('grid5x11'), false)
		for (const mode of ['multiviewer', 'switcher']) {
			await host.executeAction('work_mode', { mode })
			await waitFor(() => host.variables.get('work_mode') === mode, 2000, mode)
			await waitFor(() => host.feedbacks.get('grid5x11') === false, 2000, 'not live before the press')
			await host.executeAction(press.actionId, resolve(press.options))
			await waitFor(() => host.feedbacks.get('grid5x11'), 2000, `grid button lit in ${mode} mode`)
			const s = await deviceState(sim.port)
			assert.equal(mode === 'switcher' ? s.switcher[4] : s.windows[4].source, 11, mode)
			// Routed elsewhere, the button goes dark.
			await ctl(ctlPath, sim.port, mode === 'switcher' ? 'switch' : 'route', '5', '5')
			await waitFor(() => host.feedbacks.get('grid5x11') === false, 2000, 'dark again')
		}
		await host.executeAction('work_mode', { mode: 'multiviewer' })
	})

	test('step buttons: next and previous layout within the family and across, next input on the selected window', async () => {
		const layoutAfter = async (options, code) => {
			await host.executeAction('layout_step', options)
			await waitFor(() => host.variables.get('layout_code') === code, 2000, `layout ${code}`)
		}
		await host.executeAction('layout', { layout: 83 })
		await waitFor(() => host.variables.get('layout_code') === 83, 2000, 'layout 83')
		await layoutAfter({ direction: 1, scope: 'family' }, 80) // wraps within the 8-window family
		await layoutAfter({ direction: -1, scope: 'family' }, 83)
		await layoutAfter({ direction: 1, scope: 'all' }, 90) // into the next family
		await layoutAfter({ direction: -1, scope: 'families' }, 80)
		await layoutAfter({ direction: -1, scope: 'all' }, 61)

		await host.executeAction('select_window', { window: 6 })
		assert.equal(host.variables.get('selected_window'), 6)
		await ctl(ctlPath, sim.port, 'route', '16', '6')
		await waitFor(() => host.variables.get('selected_window_input') === 16, 2000, 'input 16 on window 6')
		await host.executeAction('input_step', { direction: 1, window: 0 })
		await waitFor(() => host.variables.get('window_6_input') === 1, 2000, 'next input wraps to 1')
		await host.executeAction('input_step', { direction: -1, window: 7 })
		await waitFor(() => host.variables.get('window_7_input') === 6, 2000, 'previous input on window 7')
	})

	test('a loaded preset is read once its loading time is over', async () => {
		await host.executeAction('layout', { layout: 41 })
		await waitFor(() => host.variables.get('layout_code') === 41, 2000, 'layout 41')
		await host.executeAction('save_preset', { preset: 1 })
		// Through the module's own queue, so that the save has left before the
		// layout changes (the controller could overtake a save still queued).
		await host.executeAction('layout', { layout: 42 })
		await waitFor(() => host.variables.get('layout_code') === 42, 2000, 'layout 42')
		await host.executeAction('load_preset', { preset: 1 })
		const loaded = Date.now()
		// The simulator has loaded at once; the module waits the device's 2 s anyway.
		// The upper bound is generous: a loaded machine delays timers, not the rule.
		await waitFor(() => host.variables.get('layout_code') === 41, 2000 + POLL_MS + 10000, 'preset state shown')
		assert.ok(Date.now() - loaded >= 1900, `read after ${Date.now() - loaded} ms`)
	})

	test('a killed simulator turns the status Disconnected; a restarted one brings it back', async () => {
		const port = sim.port
		const statusesBefore = host.statuses.length
		await stopSim(sim, 'SIGKILL')
		const killed = Date.now()
		// Stale at the first miss, offline at the third.
		await waitFor(() => host.status === 'disconnected', 3 * (POLL_MS + ANSWER_MS) + 2000, 'status disconnected')
		const seen = host.statuses.slice(statusesBefore).map((s) => s.status)
		assert.deepEqual(seen.slice(0, 1), ['connecting'])
		assert.ok(Date.now() - killed >= 3 * ANSWER_MS - 100)
		assert.equal(host.variables.get('link_state'), 'offline')

		sim = await startSim(simPath, port)
		await waitFor(() => host.status === 'ok', POLL_MS + ANSWER_MS + 2000, 'status ok again')
		// The restarted simulator is in its factory state, and the buttons show it.
		await waitFor(
			() => host.feedbacks.get('layout40') === false && host.variables.get('layout_code') === 160,
			2000,
			'state read again',
		)
	})

	test('a press during an outage is kept, sent when the device answers again, and verified', async () => {
		const port = sim.port
		await waitFor(() => host.variables.get('link_state') === 'online', 2000, 'online')
		await stopSim(sim, 'SIGKILL')
		// Sent while the link still counts as online: it goes nowhere, and the
		// unanswered read after it makes it wanted again.
		assert.equal(host.variables.get('link_state'), 'online')
		await host.executeAction('layout', { layout: 61 })
		await waitFor(
			() =>
				host.logs.some((l) => l.includes('Kept layout 61 to send when the device answers: the device did not answer')),
			ANSWER_MS + POLL_MS + 1000,
			'sent change kept',
		)
		await waitFor(() => host.status === 'disconnected', 3 * (POLL_MS + ANSWER_MS) + 2000, 'status disconnected')
		// Pressed while offline: kept; a newer layout takes the older one's place.
		await host.executeAction('layout', { layout: 82 })
		await host.executeAction('umd_text', { window: 1, text: 'BACK' })
		assert.ok(host.logs.some((l) => l.includes('Dropped the kept layout 61: layout 82 replaces it')))
		assert.ok(
			host.logs.some((l) =>
				l.includes('Kept umd-text of window 1 to send when the device answers: the device is offline'),
			),
		)
		assert.match(host.statuses.at(-1).message, /2 changes wait for it/)
		assert.equal(host.variables.get('changes_waiting'), 2)

		sim = await startSim(simPath, port)
		await waitFor(() => host.variables.get('layout_code') === 82, POLL_MS + ANSWER_MS + 3000, 'kept layout applied')
		await waitFor(() => host.variables.get('window_1_umd_text') === 'BACK', 2000, 'kept text applied')
		const s = await deviceState(sim.port)
		assert.deepEqual([s.layout, s.windows[0].umdText], [82, 'BACK'])
		await waitFor(
			() => host.logs.some((l) => l.includes('Applied after the device answered again: layout 82, verified')),
			2000,
			'verified',
		)
		assert.equal(host.variables.get('changes_waiting'), 0)
		assert.equal(host.status, 'ok')
	})
})

describe('local port', { skip }, () => {
	test('a local port in use is replaced by a free one, with a log line', async () => {
		const sim = await startSim(simPath)
		const blocker = createSocket('udp4')
		await new Promise((r) => blocker.bind(0, '0.0.0.0', r))
		const taken = blocker.address().port
		const host = new FakeCompanion()
		try {
			await host.start({ host: '127.0.0.1', port: sim.port, local_port: taken, poll_ms: POLL_MS })
			await waitFor(() => host.status === 'ok', 5000, 'status ok')
			assert.ok(
				host.logs.some((l) => l.includes(`local port ${taken} is in use`)),
				host.logs.join('\n'),
			)
		} finally {
			await host.stop()
			blocker.close()
			await stopSim(sim)
		}
	})
})
