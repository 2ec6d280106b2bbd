import { InputError } from '../validators';

/**
 * A text or password field. When `shouldShowErrorState` holds for `errorType`
 * the border turns red and the line `errorText` gives for it shows under the field.
 */
export function FormTextField({
  placeholder,
  value,
  errorType = InputError.NoError,
  shouldShowErrorState = () => false,
  errorText = () => undefined,
  disabled = false,
  readOnly = false,
  viewDisabled = false,
  pw = false,
  fillw = true,
  label,
  onInputChange,
}: {
  placeholder: string;
  value: string | undefined;
  errorType?: InputError;
  shouldShowErrorState?: (errorType: InputError) => boolean;
  errorText?: (errorType: InputError) => string | undefined;
  disabled?: boolean;
  /** Shown and selectable, with the keyboard focus, but not typed into. */
  readOnly?: boolean;
  viewDisabled?: boolean;
  pw?: boolean;
  fillw?: boolean;
  label?: string;
  onInputChange?: (text: string) => void;
}) {
  const error = shouldShowErrorState(errorType) ? errorText(errorType) : undefined;
  // Dimmed by halving each colour's alpha rather than by opacity, which would dim a focused field's ring too.
  const look = viewDisabled
    ? 'border-[#50586340] bg-[#393E4480] text-[#989AA080]'
    : error
      ? 'border-[#F65357] bg-[#393E44] text-[#DFE1E5]'
      : 'border-[#505863] bg-[#393E44] text-[#DFE1E5]';
  return (
    <div className={`flex flex-col ${fillw ? 'w-full' : ''}`}>
      <input
        type={pw ? 'password' : 'text'}
        aria-label={label ?? placeholder}
        placeholder={placeholder}
        value={value ?? ''}
        disabled={disabled}
        readOnly={readOnly}
        onChange={(e) => onInputChange?.(e.target.value)}
        className={`h-8 rounded-[4px] border px-2 py-1.5 text-[12px] ${look}`}
      />
      {error && <span className="mt-0.5 text-[10px] text-[#F65357]">{error}</span>}
    </div>
  );
}
