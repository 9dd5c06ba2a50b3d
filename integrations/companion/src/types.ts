// The module's type arguments for the Companion API: its settings and the
// shapes of its actions, feedbacks and variables.

import type {
	CompanionActionSchema,
	CompanionFeedbackSchema,
	CompanionOptionValues,
	CompanionVariableValues,
} from '@companion-module/base'
import type { ModuleConfig } from './config.js'

export interface ModuleTypes {
	config: ModuleConfig
	secrets: undefined
	actions: Record<string, CompanionActionSchema<CompanionOptionValues>>
	feedbacks: Record<string, CompanionFeedbackSchema<CompanionOptionValues>>
	variables: CompanionVariableValues
}

export type LogLevel = 'info' | 'warn' | 'error' | 'debug'
