// A button page saved with the 1.x module (test/fixtures/companion-1x-page.json:
// its actions, feedbacks and connection settings under the old names) goes
// through the module's upgrade scripts as Companion runs them (from the
// connection's lastUpgradeIndex on, options wrapped as values), and survives:
// every action and feedback names one of today's definitions with options it
// has, the settings keep the device, and against lv4420-sim the upgraded
// buttons do what they did and their feedbacks light as before.

import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { describe, test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { UpgradeScripts } from '../dist/main.js'
import { FakeCompanion, waitFor } from './support/companion-host.mjs'
import { ctl, startSim, stopSim } from './support/sim.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const saved = JSON.parse(readFileSync(join(here, 'fixtures/companion-1x-page.json'), 'utf8'))
const simPath = process.env.LV4420_SIM
const ctlPath = process.env.LV4420CTL

const wrap = (options) =>
	Object.fromEntries(Object.entries(options).map(([k, value]) => [k, { isExpression: false, value }]))
const unwrap = (options) => Object.fromEntries(Object.entries(options).map(([k, o]) => [k, o.value]))

/** The saved page through the upgrade scripts, as Companion hands it to them and takes it back. */
function upgradePage() {
	const connection = saved.instances.lv1
	const buttons = Object.values(saved.page.controls['0'])
	let props = {
		config: structuredClone(connection.config),
		secrets: null,
		actions: buttons.flatMap((b) =>
			b.steps['0'].action_sets.down.map((a) => ({
				id: a.id,
				controlId: 'page1',
				actionId: a.action,
				options: wrap(a.options),
			})),
		),
		feedbacks: buttons.flatMap((b) =>
			b.feedbacks.map((f) => ({
				id: f.id,
				controlId: 'page1',
				feedbackId: f.type,
				options: wrap(f.options),
				style: f.style,
				isInverted: { isExpression: false, value: false },
			})),
		),
	}
	for (const script of UpgradeScripts.slice(connection.lastUpgradeIndex + 1)) {
		const result = script({ currentConfig: props.config }, structuredClone(props))
		const replace = (list, updated) => list.map((item) => updated.find((u) => u.id === item.id) ?? item)
		props = {
			...props,
			config: result.updatedConfig ?? props.config,
			actions: replace(props.actions, result.updatedActions),
			feedbacks: replace(props.feedbacks, result.updatedFeedbacks),
		}
	}
	return props
}

describe('a page saved with the 1.x module', () => {
	const upgraded = upgradePage()

	test('keeps its device settings under the new names', () => {
		assert.deepEqual(upgraded.config, {
			device: 'manual',
			host: '192.168.1.50',
			port: 7000,
			local_port: 7000,
			poll_ms: 2000,
			discovery_address: '255.255.255.255',
		})
	})

	test("names today's actions and feedbacks, with options they have", async () => {
		assert.deepEqual(
			upgraded.actions.map((a) => a.actionId),
			['window_input', 'layout', 'umd', 'meter_all', 'lock', 'umd_text', 'output_input'],
		)
		assert.deepEqual(
			upgraded.feedbacks.map((f) => [f.feedbackId, unwrap(f.options)]),
			[
				['window_input', { window: 2, input: 9 }],
				['layout', { layout: 40 }],
				['window_shows', { window: 3, what: 'umd' }],
				['window_shows', { window: 5, what: 'meter' }],
				['device_switch', { what: 'lock' }],
				['output_input', { output: 3, input: 7 }],
			],
		)
		const host = new FakeCompanion()
		await host.start({ host: '' })
		try {
			for (const [list, defs, key] of [
				[upgraded.actions, host.actionDefinitions, 'actionId'],
				[upgraded.feedbacks, host.feedbackDefinitions, 'feedbackId'],
			])
				for (const item of list) {
					const def = defs[item[key]]
					assert.ok(def, `no definition ${item[key]}`)
					const ids = def.options.map((o) => o.id)
					for (const option of Object.keys(item.options)) assert.ok(ids.includes(option), `${item[key]}.${option}`)
				}
		} finally {
			await host.stop()
		}
	})

	const skip = !simPath || !ctlPath ? 'needs LV4420_SIM and LV4420CTL (the built simulator and controller)' : false
	test('its buttons still work against the device, and their feedbacks light', { skip }, async () => {
		const sim = await startSim(simPath)
		const host = new FakeCompanion()
		const feedbacks = Object.fromEntries(upgraded.feedbacks.map((f) => [f.id, [f.feedbackId, unwrap(f.options)]]))
		try {
			await host.start(
				{ ...upgraded.config, host: '127.0.0.1', port: sim.port, local_port: 0, poll_ms: 250 },
				feedbacks,
			)
			await waitFor(() => host.status === 'ok', 5000, 'status ok')
			for (const a of upgraded.actions) await host.executeAction(a.actionId, unwrap(a.options))
			await waitFor(() => host.feedbacks.get('f5') === true, 3000, 'lock feedback lit')
			await waitFor(() => host.variables.get('window_1_umd_text') === 'CAM 1', 3000, 'the text read back')
			assert.deepEqual(
				['f1', 'f2', 'f3', 'f4', 'f5'].map((id) => host.feedbacks.get(id)),
				[true, true, false, true, true],
			)
			assert.ok(!host.logs.some((l) => l.includes('Not sent')), host.logs.join('\n'))
			const s = JSON.parse(await ctl(ctlPath, sim.port, 'status'))
			assert.deepEqual(
				[s.layout, s.windows[1].source, s.windows[2].umd, s.windows[0].umdText, s.locked],
				[40, 9, false, 'CAM 1', true],
			)
		} finally {
			await host.stop()
			await stopSim(sim)
		}
	})
})
