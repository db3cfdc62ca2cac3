# bash completion for ombrix-render: its options, and the values of those that take a fixed set.
# Kept equal to `ombrix-render --help` by the completion test.
# Adds the files under the word being completed whose names end (in any case) in one of the
# endings given, and the folders.
_ombrix_render_files() {
  local f ending
  while IFS= read -r f; do
    if [[ -d $f ]]; then
      COMPREPLY+=("$f")
      continue
    fi
    for ending; do
      [[ ${f,,} == *"$ending" ]] && COMPREPLY+=("$f") && break
    done
  done < <(compgen -f -- "$cur")
}

_ombrix_render() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--size=2" arrives as "--size" "=" "2": the option is the word before the "=".
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then  # after "--" every word is a model
      _ombrix_render_files .glb .gltf .obj .stl
      return
    fi
  done

  local values=
  case $prev in
    --view-mode) values='shaded wireframe albedo metallic roughness emissive ao normals uv vertexColors' ;;
    --grid | --axes | --bounds | --skeleton | --culling | --scene-lights | --lights) values='on off' ;;
    --environment) values='dark studio outdoor' ;;
    --preset) values='dark studio outdoor custom' ;;
    --tone-mapping) values='none aces filmic reinhard' ;;
    --hdri)
      COMPREPLY=($(compgen -W 'dark studio outdoor' -- "$cur"))
      _ombrix_render_files .hdr .exr
      return
      ;;
    --out | --corrections)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --out-dir)
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    --jobs | --size | --frames | --animation | --frame | --camera | --background | --hdri-rotation | \
      --exposure | --contrast | --bloom | --vignette)
      return  # a number or a colour: nothing to offer
      ;;
  esac
  if [[ -n $values ]]; then
    COMPREPLY=($(compgen -W "$values" -- "$cur"))
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--help --version --info --out --out-dir --jobs --thumbnail --size
      --frames --timings --no-aa --no-program-cache --no-environment-cache --animation --frame
      --rest-pose --corrections --camera --view-mode --grid --axes --bounds --skeleton --culling
      --scene-lights --lights --environment --preset --background --transparent --skybox --hdri
      --hdri-rotation --exposure --contrast --tone-mapping --bloom --vignette' -- "$cur"))
    return
  fi
  _ombrix_render_files .glb .gltf .obj .stl
}
complete -o filenames -F _ombrix_render ombrix-render
