// The module's definitions hang together: every preset names actions and
// feedbacks that exist, with options they have; every action run with its
// default options makes a command line the controller accepts; the layout
// buttons carry 72 × 72 pictures, lit and unlit.

import assert from 'node:assert/strict'
import { test } from 'node:test'
import { actionDefinitions } from '../dist/actions.js'
import { factoryStatus } from '../dist/device/model.js'
import { feedbackDefinitions } from '../dist/feedbacks.js'
import { presetDefinitions } from '../dist/presets.js'
import { planCommand } from '../dist/protocol/commands.js'
import { LAYOUT_CODES } from '../dist/protocol/tables.js'
import { SwitcherSelection } from '../dist/switcher.js'

function recordingContext() {
	const sent = []
	const ctx = {
		sent,
		switcher: new SwitcherSelection(),
		status: () => factoryStatus(),
		commands: (list) => {
			for (const words of list) sent.push({ words, plan: planCommand(words) })
			return true
		},
		switcherChanged: () => {},
		log: () => {},
	}
	return ctx
}

const defaults = (def) => Object.fromEntries(def.options.filter((o) => 'default' in o).map((o) => [o.id, o.default]))

test('every action with its default options sends a command the controller accepts', async () => {
	const ctx = recordingContext()
	const actions = actionDefinitions(ctx)
	for (const [id, def] of Object.entries(actions)) {
		const before = ctx.sent.length
		await def.callback({ id: 'a', controlId: 'c', actionId: id, options: defaults(def), surfaceId: undefined }, {})
		// Selecting sends nothing: the switcher workflow and the window the step buttons change.
		if (!id.startsWith('switcher_') && id !== 'select_window') assert.ok(ctx.sent.length > before, `${id} sent nothing`)
	}
	// The switcher workflow: Take sends what was routed, in switcher mode.
	await actions.switcher_select_output.callback({ options: { output: 5 } })
	await actions.switcher_route_input.callback({ options: { input: 12 } })
	ctx.sent.length = 0
	await actions.switcher_take.callback({ options: { ensureMode: true } })
	assert.deepEqual(
		ctx.sent.map((s) => s.words),
		[
			['work-mode', 'switcher'],
			['switch', '12', '5'],
		],
	)
})

test('presets name existing actions and feedbacks with their options', () => {
	const actions = actionDefinitions(recordingContext())
	const feedbacks = feedbackDefinitions(() => ({ status: null, switcher: new SwitcherSelection() }))
	const [structure, byId] = presetDefinitions('lv4420')
	const presets = Object.values(byId)
	// Every preset is on a page, and every page names presets that exist.
	const placed = structure.flatMap((section) =>
		section.definitions.flatMap((d) => (typeof d === 'string' ? [d] : d.type === 'simple' ? d.presets : [d.presetId])),
	)
	for (const id of placed) assert.ok(byId[id], `no preset ${id}`)
	assert.deepEqual(new Set(placed), new Set(Object.keys(byId)), 'presets on no page')
	for (const preset of presets) {
		for (const step of preset.steps)
			for (const a of step.down) {
				assert.ok(actions[a.actionId], `${preset.name}: no action ${a.actionId}`)
				const ids = actions[a.actionId].options.map((o) => o.id)
				for (const key of Object.keys(a.options)) assert.ok(ids.includes(key), `${preset.name}: ${a.actionId}.${key}`)
			}
		for (const f of preset.feedbacks) {
			assert.ok(feedbacks[f.feedbackId], `${preset.name}: no feedback ${f.feedbackId}`)
			const ids = feedbacks[f.feedbackId].options.map((o) => o.id)
			for (const key of Object.keys(f.options)) assert.ok(ids.includes(key), `${preset.name}: ${f.feedbackId}.${key}`)
		}
	}
	const switcher = structure.find((s) => s.id === 'switcher').definitions
	assert.equal(switcher.filter((id) => byId[id].name.startsWith('Select output')).length, 16)
	assert.equal(switcher.filter((id) => byId[id].name.startsWith('Route input')).length, 16)
})

test('each layout button shows its 72 × 72 picture, lit by the layout feedback', () => {
	const [, presets] = presetDefinitions('lv4420')
	for (const code of LAYOUT_CODES) {
		const preset = presets[`layout_${code}`]
		const unlit = Buffer.from(preset.style.png64, 'base64')
		const lit = Buffer.from(preset.feedbacks[0].style.png64, 'base64')
		for (const png of [unlit, lit]) {
			assert.equal(png.toString('latin1', 1, 4), 'PNG')
			assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [72, 72], `layout ${code}`)
		}
		assert.notDeepEqual(lit, unlit)
	}
})
